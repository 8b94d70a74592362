/*
 * Handles the clicks on the answer boxes of the reading screens and builds controls that several
 * of them share. A screen supplies its rules, counter and controls, while Score is common to them
 * all. The builders attach each box's handler, which leads back to AnswerBoxClick.
 */
#include "statements/StatementScreen.h"

#include "core/Unit1.h"

void AnswerBoxClick(const TStatementRules& rules, int& answerCount, TLabel* box, bool scores, TEdit* scoreBox,
                    TForm* screen, TForm* successor) {
  answerCount += 1;
  if (scores) Score += 1;
  // Comes after the point is added, so the text includes this click.
  if (scores || rules.everyBoxRefreshesScoreBox) scoreBox->SetText(IntToStr(Score));
  box->SetVisible(false);
  // Counts clicks, not statements: the fifth leaves the screen, while a sixth would return here.
  if (answerCount != 5) return;
  if (rules.handOver == THandOver::ShowSuccessorFirst) {
    successor->Show();
    screen->Close();
  } else {
    screen->Close();
    successor->Show();
  }
}

TLabel* NewStatementLabel(TForm* screen, int left, int top, int width, const QString& text) {
  auto* label = new TLabel(screen);
  // Off before the bounds are set, so the caption cannot resize the label.
  label->SetAutoSize(false);
  label->SetBounds(left, top, width, 20);
  label->SetColor(kStatementColor);
  label->Font()->SetName("Arial");
  label->Font()->SetHeight(15);
  label->Font()->SetColor(clBlack);
  label->SetCaption(text);
  return label;
}

TLabel* NewAnswerBox(TForm* screen, int left, int top, const QString& caption, TColor color, TNotifyEvent onClick) {
  auto* box = new TLabel(screen);
  box->SetAutoSize(false);
  box->SetBounds(left, top, 33, 20);
  box->SetColor(color);
  box->SetAlignment(taCenter);
  box->SetCaption(caption);
  box->OnClick = std::move(onClick);
  box->SetLanguage("en");  // the statement takes its boxes' language
  return box;
}

TMemo* NewPassage(TForm* screen, int left, int top, int width, int height, TScrollStyle scrollBars,
                  const QStringList& lines) {
  auto* memo = new TMemo(screen);
  memo->SetBounds(left, top, width, height);
  memo->Font()->SetName("Arial");
  memo->Font()->SetHeight(12);
  memo->Font()->SetColor(clBlack);
  memo->SetReadOnly(true);
  memo->SetScrollBars(scrollBars);
  memo->SetCursor(crNo);
  memo->SetLanguage("en");
  memo->Lines()->Assign(lines);
  return memo;
}
