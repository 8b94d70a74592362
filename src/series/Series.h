// The question-series engine: one screen shows a fixed list of multiple-choice
// questions one after another in the same labels. A click on an option label
// first advances (the next question is put up, or after the last one the
// screen hands over to its successor) and then scores the answer just given.
//
// Each series screen describes itself as a Screen (below) and its handlers hand
// their work to Start, Advance and Answer.
#pragma once

#include <array>
#include <span>

#include "platform/Vcl.h"

namespace series {

// The options that score on a question, as a set of a) to d).
using Options = unsigned;
constexpr Options none = 0;
constexpr Options a = 1u << 0;
constexpr Options b = 1u << 1;
constexpr Options c = 1u << 2;
constexpr Options d = 1u << 3;

// The option an option label answers: 0 for a) to 3 for d).
enum class Option { a, b, c, d };

// One row of a question table. A text or picture left null is not set: the
// control keeps what it shows. Texts are UTF-8.
struct Question {
  const char* stem;
  const char* optionA;
  const char* optionB;
  const char* optionC;
  const char* optionD;
  Options scores;
  const char* picture = nullptr;  // file name, read from the current directory
};

// What the screen's show handler does before the student sees it.
enum class ShowBehaviour {
  standard,            // QuestionIndex 0, then advance to question 1
  scoreBeforeAdvance,  // QuestionIndex 0, write Score, then advance
  scoreAfterAdvance,   // QuestionIndex 0, advance, then write Score
  none,                // no show handler: the design captions are the opening question
};

// One series screen in its roles: which of its controls does what, its
// QuestionIndex, its question table, how it starts and where it leads. Each
// series unit builds its own with `SeriesOf(TFormN&)`.
struct Screen {
  TForm* form;
  int* questionIndex;
  TButton* advanceButton;
  TEdit* scoreBox;
  TLabel* stemLabel;
  std::array<TLabel*, 4> optionLabels;  // a), b), c), d)
  TImage* pictureBox = nullptr;         // none on a text-only series
  std::span<const Question> questions;  // rows 1 to N
  ShowBehaviour show;
  TForm* successor;
  void (*beforeHandOver)() = nullptr;  // a further effect, before Close and Show
};

// An option label: an opaque box in the stem's font that sizes itself to its
// answer, with its design caption and its click handler.
TLabel* NewOptionLabel(TForm* form, int left, int top, int width, int height, TColor color,
                       const QString& designCaption, const TFont& font, TNotifyEvent onClick);

// The show handler's steps.
void Start(const Screen& screen);
// The advance step: the next question, or the hand-over after the last one.
// A picture that cannot be loaded raises out of it, after the question's texts
// are on show; the rest of the step (and of an answer that started it) is
// skipped.
void Advance(const Screen& screen);
// The answer step of one option label: advance, then score the answer to the
// question that was on show.
void Answer(const Screen& screen, Option option);

}  // namespace series
