// The import program's operator messages, in code page 737, each shown by suite::showMessageThenBlank
// (common/show_message.h).
#pragma once

#include <string>

#include "common/show_message.h"
#include "platform/dos/error.h"

namespace kestul::message {

// The main cycle.
inline const std::string kChecking = suite::cp737(" Ελέχω αν υπάρχει βελτιστοποίηση κοπών.");
inline const std::string kNothingFound = suite::cp737(" Δε βρέθηκε βελτιστοποίηση κοπών.");
inline const std::string kConverting = suite::cp737(" Μετατρέπω τους χαρακτήρες από Windows σε Dos.");
inline const std::string kNormalising = suite::cp737(" Τροποποιώ τα πεδία του αρχείου για να είναι αναγνώσιμα.");
inline const std::string kGroupingBars = suite::cp737(" Ομαδοποιώ τις βέργες.");
inline const std::string kGroupingCuts = suite::cp737(" Ομαδοποιώ τις κοπές.");
inline const std::string kCodingCuts = suite::cp737(" Βάζω κωδικούς στις κοπές.");
inline const std::string kCodingBars = suite::cp737(" Βάζω κωδικούς στις βέργες.");
inline const std::string kCodingOptimization = suite::cp737(" Βάζω κωδικό στη βελτιστοποίηση & κανω αντίγραφα μηκών.");
inline const std::string kDeletingStickFile = suite::cp737(" Σβήνω το αρχείο κοπών από το stick");
inline const std::string kStartingOver = suite::cp737(" Ξεκινάω από την αρχή...");
inline const std::string kStartingApplication = suite::cp737(" Ξεκινάω την εφαρμογή...");
// An export that changed or was replaced on the stick after it was read, and so is not deleted: the
// next run takes it (its DOS path).
inline std::string stickFileLeft(const std::string& stickFile) {
  return suite::cp737(" Το αρχείο κοπών ") + dos::displayPath(stickFile) +
         suite::cp737(" άλλαξε αφού διαβάστηκε, μένει στο stick.");
}
// An entry of the stick that is no file (a FIFO, a device, a link to nothing), named like an export or
// a drawing: it is never taken (its DOS path).
inline std::string notAFile(const std::string& entry) {
  return suite::cp737(" Το ") + dos::displayPath(entry) + suite::cp737(" δεν είναι αρχείο, μένει στο stick.");
}

// The message shown before each processing stage, in the order the stages run
// (import/stages/stage_chain.h).
inline const std::string* const kStageMessages[] = {&kConverting,  &kNormalising, &kGroupingBars,     &kGroupingCuts,
                                                    &kCodingCuts,  &kCodingBars,  &kCodingOptimization};

// The registration.
inline const std::string kCheckingRegistered = suite::cp737(" Ελέχω αν η βελτιστοποίηση αυτή έχει ξανακαταχωρηθεί.");
inline const std::string kPartRegistered = suite::cp737(" Μέρος της βετιστοποίησης αυτής έχει καταχωρηθεί ήδη.");
inline const std::string kRegistrationStops = suite::cp737(" Η διαδικασία καταχώρησης σταματάει εδώ.");
inline const std::string kMatching = suite::cp737(" Ταιριάζω τις κοπές ίσιο με ίσιο");
inline const std::string kAppending = suite::cp737(" Προσθέτω το νέο αρχείο κοπών στο ήδη υπάρχων");

// The drawings transfer.
inline const std::string kDeletingOldDrawings = suite::cp737(" Σβήνω τα παλιά προσωρινά σχέδια.");
inline const std::string kConvertingDrawings = suite::cp737(" Φιλτράρω & μεταφέρω τα σχέδια στο δίσκο.");
inline const std::string kUpdatingDrawings = suite::cp737(" Ενημερώνω τα σχέδια στο δίσκο.");
inline const std::string kDeletingStickDrawings = suite::cp737(" Σβήνω τα αρχεία σχεδίων από το stick");
// A drawing that did not arrive whole in the drawing folder and so stays on the stick (its DOS path).
inline std::string drawingKeptOnStick(const std::string& drawing) {
  return suite::cp737(" Το σχέδιο ") + dos::displayPath(drawing) + suite::cp737(" δεν μεταφέρθηκε, μένει στο stick.");
}

}  // namespace kestul::message
