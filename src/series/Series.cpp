/*
 * Runs a question series for whichever screen hands in its Screen. Start and Answer do not call
 * Advance directly; they click the advance button, whose handler leads there. The question index
 * is reached by pointer, so a Screen built anew for each event still continues the same series.
 * Score is shared with the level gates.
 */
#include "series/Series.h"

#include "core/Unit1.h"

namespace series {

TLabel* NewOptionLabel(TForm* form, int left, int top, int width, int height, TColor color,
                       const QString& designCaption, const TFont& font, TNotifyEvent onClick) {
  auto* label = new TLabel(form);
  label->SetBounds(left, top, width, height);
  label->SetColor(color);
  label->SetCaption(designCaption);
  label->Font()->Assign(font);
  label->OnClick = std::move(onClick);
  label->SetLanguage("en");  // the items are English; the question takes its answers' language
  return label;
}

namespace {

int QuestionCount(const Screen& screen) { return static_cast<int>(screen.questions.size()); }

void WriteScore(const Screen& screen) { screen.scoreBox->SetText(IntToStr(Score)); }

void SetText(TLabel* label, const char* text) {
  if (text) label->SetCaption(QString::fromUtf8(text));
}

// Option::c has the value 2, so it tests the bit 1u << 2 = 4, the same bit as the mask constant c.
bool Scores(const Question& question, Option option) {
  return (question.scores & (1u << static_cast<unsigned>(option))) != 0;
}

}  // namespace

void Start(const Screen& screen) {
  *screen.questionIndex = 0;
  if (screen.show == ShowBehaviour::scoreBeforeAdvance) WriteScore(screen);
  screen.advanceButton->Click();
  if (screen.show == ShowBehaviour::scoreAfterAdvance) WriteScore(screen);
}

void Advance(const Screen& screen) {
  int& index = *screen.questionIndex;
  index = index + 1;
  WriteScore(screen);
  const int n = QuestionCount(screen);
  if (index >= 1 && index <= n) {
    const Question& question = screen.questions[index - 1];
    SetText(screen.stemLabel, question.stem);
    SetText(screen.optionLabels[0], question.optionA);
    SetText(screen.optionLabels[1], question.optionB);
    SetText(screen.optionLabels[2], question.optionC);
    SetText(screen.optionLabels[3], question.optionD);
    // An opening question (the design captions) counts as the first.
    const int opening = screen.show == ShowBehaviour::none ? 1 : 0;
    screen.form->SetQuestionPosition(index + opening, n + opening);
    if (question.picture && screen.pictureBox)
      screen.pictureBox->Picture()->LoadFromFile(QString::fromUtf8(question.picture));
  }
  // Only the exact value hands over: with 16 questions that is 17, and a further advance to 18
  // would neither set texts nor show the successor again.
  if (index == n + 1) {
    if (screen.beforeHandOver) screen.beforeHandOver();
    screen.form->Close();
    screen.successor->Show();
  }
}

void Answer(const Screen& screen, Option option) {
  // The advance comes before the point, so after the last question the successor's Show has
  // already been called when Score rises.
  screen.advanceButton->Click();
  // The question just answered is the one before the one now on show; before
  // question 1 (an opening question) nothing scores.
  const int answered = *screen.questionIndex - 1;
  // With 16 rows the last answer moves the index to 17, so answered is 16 and the row at subscript
  // 15 is tested.
  if (answered >= 1 && answered <= QuestionCount(screen) && Scores(screen.questions[answered - 1], option))
    Score = Score + 1;
  WriteScore(screen);
}

}  // namespace series
