/*
 * Keeps a short list of menu answers in the shared Answers record and hands them to the menu loop
 * in place of a keypress. UseAnswers must come first, since until then AnswerFor returns nothing
 * and prepared entries stay untouched. A question left open goes to EndUnanswered, which ends the
 * program.
 */
#include "textui/answers.h"

#include <string>
#include <utility>

#include "devices/console.h"
#include "devices/event_log.h"
#include "devices/mouse.h"
#include "devices/process.h"
#include "textui/menus.h"
#include "textui/screen.h"

namespace textui {

AnswersRecord Answers;

namespace {

void Prepare(std::int16_t menuId, std::int16_t value, bool given, const char* question,
             std::string why, const char* reason) {
  // Used entries keep their slots, so the array's eight places must last until ResetAnswers;
  // further answers are ignored.
  if (Answers.count >= static_cast<int>(Answers.prepared.size())) return;
  Answers.prepared[static_cast<std::size_t>(Answers.count++)] =
      PreparedAnswer{menuId, value, given, false, question, std::move(why), reason};
}

}  // namespace

void UseAnswers(bool messageBoxWaits) {
  Answers.inForce = true;
  Answers.messageBoxWaits = messageBoxWaits;
}

void PrepareAnswer(std::int16_t menuId, std::int16_t value, const char* question) {
  Prepare(menuId, value, true, question, {}, "");
}

void PrepareNoAnswer(std::int16_t menuId, const char* question, std::string why,
                     const char* reason) {
  Prepare(menuId, 0, false, question, std::move(why), reason);
}

bool WaitsForPerson() {
  return !Answers.inForce || Answers.personWaits > 0;
}

std::optional<std::int16_t> AnswerFor(std::int16_t menuId) {
  if (WaitsForPerson()) return std::nullopt;
  if (menuId == OkMenuId) return 1;  // " Okay "
  // With 2 and then 1 prepared for a menu, the first call gives 2, the second 1, and a third ends
  // the run.
  for (int i = 0; i < Answers.count; ++i) {
    PreparedAnswer& a = Answers.prepared[static_cast<std::size_t>(i)];
    if (a.menuId != menuId || a.used) continue;
    a.used = true;
    // Does not return, so the value below is reached only for a given answer.
    if (!a.given) EndUnanswered(a.question, a.why, a.reason);
    return a.value;
  }
  EndUnanswered("menu " + std::to_string(menuId), "no answer is prepared for it");
}

void EndUnanswered(std::string_view question, std::string_view why, const char* reason) {
  devices::LogEvent("question " + std::string(question) + " not answered: " + std::string(why));
  devices::NoteReason(reason);
  devices::MouseHide();
  RestoreCursor();
  devices::TextBackground(0);
  devices::TextColor(15);
  devices::ClearWindow();
  devices::Halt(0);
}

void ResetAnswers() {
  // Also zeroes personWaits and inForce, so WaitsForPerson is true again.
  Answers = AnswersRecord{};
}

}  // namespace textui
