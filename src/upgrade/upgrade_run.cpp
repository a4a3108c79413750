// The upgrade run.
