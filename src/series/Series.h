// The question-series engine: one screen shows a fixed list of multiple-choice
// questions one after another in the same labels. A click on an option label
// first advances (the next question is put up, or after the last one the
// screen hands over to its successor) and then scores the answer just given.
//
// Each series screen describes itself by a constexpr Definition: which of its
// controls plays which role, its QuestionIndex, how it starts, where it leads
// and its question table. The screen's handlers hand their work to Start,
// Advance and Answer below.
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

template <class Form>
struct Definition {
  int* questionIndex;
  TButton* Form::*advanceButton;
  TEdit* Form::*scoreBox;
  TLabel* Form::*stemLabel;
  std::array<TLabel* Form::*, 4> optionLabels;  // a), b), c), d)
  TImage* Form::*pictureBox;                    // or nullptr
  std::span<const Question> questions;          // rows 1 to N
  ShowBehaviour show;
  TForm* (*successor)();
  void (*beforeHandOver)() = nullptr;  // a further effect, before Close and Show
};

// The controls of one screen in their roles, and its series.
struct Screen {
  TForm* form;
  int* questionIndex;
  TButton* advanceButton;
  TEdit* scoreBox;
  TLabel* stemLabel;
  std::array<TLabel*, 4> optionLabels;
  TImage* pictureBox;
  std::span<const Question> questions;
  ShowBehaviour show;
  TForm* (*successor)();
  void (*beforeHandOver)();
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

template <class Form>
Screen Bind(Form& form, const Definition<Form>& def) {
  Screen screen{&form,
                def.questionIndex,
                form.*def.advanceButton,
                form.*def.scoreBox,
                form.*def.stemLabel,
                {},
                def.pictureBox ? form.*def.pictureBox : nullptr,
                def.questions,
                def.show,
                def.successor,
                def.beforeHandOver};
  for (std::size_t i = 0; i < 4; ++i) screen.optionLabels[i] = form.*def.optionLabels[i];
  return screen;
}

template <class Form>
void Start(Form& form, const Definition<Form>& def) { Start(Bind(form, def)); }
template <class Form>
void Advance(Form& form, const Definition<Form>& def) { Advance(Bind(form, def)); }
template <class Form>
void Answer(Form& form, const Definition<Form>& def, Option option) { Answer(Bind(form, def), option); }

}  // namespace series
