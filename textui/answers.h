// Answers prepared in advance, given where the library waits for a person: the menu loop
// gives a prepared value for its menu, the Okay prompt returns at once. The program's steps
// run as they would with a person; only the waiting is replaced. While answers are in force
// no key is read, so what is typed stays unread until the steps clear the keys, and F1 opens
// no help (the viewer would wait).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textui {

struct PreparedAnswer {
  std::int16_t menuId = 0;
  std::int16_t value = 0;
  bool given = false;         // false: the question is known to have no answer
  bool used = false;          // each answer is given once, in the order prepared
  const char* question = "";  // its name in the log
  std::string why;            // for one without an answer: why, in the log
  const char* reason = "";    // ... and the word for the ending
};

struct AnswersRecord {
  bool inForce = false;
  bool messageBoxWaits = false;  // the Okay of a message box waits for a person all the same
  int personWaits = 0;           // inside such a wait
  std::array<PreparedAnswer, 8> prepared{};
  int count = 0;
  bool lastChoiceAnswered = false;  // the last menu run ended with a prepared answer
};

extern AnswersRecord Answers;

// Puts answers in force (every Okay prompt returns at once); with 'messageBoxWaits' a
// message box still waits for a person.
void UseAnswers(bool messageBoxWaits);
// The next run of the menu gives 'value'; several for one menu are given in turn.
void PrepareAnswer(std::int16_t menuId, std::int16_t value, const char* question);
// The next run of the menu has no answer: the run ends there, with 'why' in the log and
// 'reason' as the ending's word.
void PrepareNoAnswer(std::int16_t menuId, const char* question, std::string why,
                     const char* reason = "unanswered");

// Whether a person is waited for: no answers in force, or inside a message box that waits.
bool WaitsForPerson();

// For the menu loop: the value to give for the menu now, or nothing when a person chooses.
// Where the answers leave the question open, ends the run (see EndUnanswered).
std::optional<std::int16_t> AnswerFor(std::int16_t menuId);

// A question the answers do not answer: noted in the run's log, then the plain screen and
// the end with status 0, as a cancel ends.
[[noreturn]] void EndUnanswered(std::string_view question, std::string_view why,
                                const char* reason = "unanswered");

// No answers, as at start.
void ResetAnswers();

}  // namespace textui
