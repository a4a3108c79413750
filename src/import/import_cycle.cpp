// The import cycle.
