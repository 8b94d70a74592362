/*
 * Shows a letter and five statements about it, each with a "wrong" and a "right" box. The memo,
 * statements and boxes are built here with a look of their own instead of through the shared
 * builders, but clicks take the shared path from handler to Answer to AnswerBoxClick. The counter
 * is cleared on show, and the fifth click moves on to Form10.
 */
#include "statements/Unit9.h"

#include "core/Unit1.h"
#include "series/Unit10.h"
#include "statements/StatementScreen.h"

TForm9* Form9 = nullptr;

namespace {

// Clicks on this screen's answer boxes.
int AnswerCount = 0;

// Only a point writes the score box; the series screen is shown before this
// screen closes.
constexpr TStatementRules kRules{false, THandOver::ShowSuccessorFirst};

// The scoring flags at the end follow this text: "almost every day" makes statement 3 wrong, and
// the uncle who lives in York makes statement 5 wrong.
const QStringList kLetter{
    "Dear Tim,",
    "",
    "Thank you for your letter. My wife and I have been very",
    "busy, because we are planning our next holiday.",
    "",
    "Last year we were in Wales. It rained almost every day,",
    "so we visited a lot of museums. This year our children",
    "would like to go to London. They love big cities! My",
    "uncle lives in York, but his grandparents live in London.",
    "",
    ".......",
    "",
    "",
    "",
    "",
};

}  // namespace

TForm9::TForm9(TComponent* Owner) : TForm(Owner) {
  AnswerCount = 0;
  SetCaption("Form9");
  SetClientSize(688, 453);
  SetColor(0xECECD9);
  OnShow = Handler(&TForm9::FormShow);

  Label16 = new TLabel(this);
  Label16->SetLeft(304);
  Label16->SetTop(80);
  Label16->SetCaption("errreichte Punktzahl:");

  edit1 = new TEdit(this);
  edit1->SetBounds(304, 104, 81, 21);
  edit1->SetTabOrder(1);

  Memo1 = new TMemo(this);
  Memo1->SetBounds(305, 192, 623, 313);
  // The same colour as the form, so the letter blends into the screen.
  Memo1->SetColor(0xECECD9);
  Memo1->Font()->SetName("Arial Black");
  Memo1->Font()->SetHeight(16);
  Memo1->SetReadOnly(true);
  Memo1->SetScrollBars(ssNone);
  Memo1->SetLanguage("en");
  Memo1->SetTabOrder(0);
  Memo1->Lines()->Assign(kLetter);

  // Sets a position but no size and leaves AutoSize as it is, unlike NewStatementLabel with its
  // fixed width.
  auto statement = [this](int top, const QString& text) {
    auto* label = new TLabel(this);
    label->SetLeft(306);
    label->SetTop(top);
    label->SetColor(kStatementColor);
    label->Font()->SetName("Arial");
    label->Font()->SetHeight(15);
    label->Font()->SetStyle(fsBold);
    label->SetCaption(text);
    return label;
  };
  // The label numbers do not follow the rows: statements 1 to 5 are Label1, Label4, Label5, Label6
  // and Label13. The tops step by 32 px from 515, which is 10 px below the memo's lower edge at
  // 192 + 313 = 505.
  Label1 = statement(515, "The person who has written the letter is married.");
  Label4 = statement(547, "They will visit their grandparents in London.");
  Label5 = statement(579, "In Wales it rained every day.");
  Label6 = statement(611, "The children don't like big cities.");
  Label13 = statement(643, "Their uncle lives with his parents in London.");

  auto box = [this](int left, int top, const QString& caption, TColor color, TNotifyEvent onClick) {
    auto* label = new TLabel(this);
    label->SetLeft(left);
    label->SetTop(top);
    label->SetColor(color);
    label->SetAlignment(taCenter);
    label->Font()->SetName("Arial");
    label->Font()->SetHeight(15);
    label->Font()->SetStyle(fsBold);
    label->SetCaption(caption);
    // onClick was passed by value and is not used again, so it can be moved into the label.
    label->OnClick = std::move(onClick);
    label->SetLanguage("en");
    return label;
  };
  // The pairs by row, "wrong" then "right", are Label9 and 3, 14 and 10, 2 and 11, 8 and 12, 7 and
  // 15. Go by these pairs, not by the order of the numbers, when changing a scoring flag.
  Label9 = box(668, 515, "wrong", kWrongBoxColor, Handler(&TForm9::Label9Click));
  Label3 = box(727, 515, "right", kRightBoxColor9, Handler(&TForm9::Label3Click));
  Label14 = box(668, 547, "wrong", kWrongBoxColor, Handler(&TForm9::Label14Click));
  Label10 = box(727, 547, "right", kRightBoxColor9, Handler(&TForm9::Label10Click));
  Label2 = box(672, 579, "wrong", kWrongBoxColor, Handler(&TForm9::Label2Click));
  Label11 = box(727, 579, "right", kRightBoxColor9, Handler(&TForm9::Label11Click));
  Label8 = box(672, 611, "wrong", kWrongBoxColor, Handler(&TForm9::Label8Click));
  Label12 = box(727, 611, "right", kRightBoxColor9, Handler(&TForm9::Label12Click));
  Label7 = box(672, 643, "wrong", kWrongBoxColor, Handler(&TForm9::Label7Click));
  Label15 = box(727, 643, "right", kRightBoxColor9, Handler(&TForm9::Label15Click));
}

// A new show begins a new count of five clicks.
void TForm9::FormShow(TObject* /*Sender*/) { AnswerCount = 0; }

// With these rules a miss leaves the score box untouched: clicking Label9 first changes no text,
// and Label14 after it writes the new Score.
void TForm9::Answer(TLabel* box, bool scores) { AnswerBoxClick(kRules, AnswerCount, box, scores, edit1, this, Form10); }

// Statement 1: "right" scores.
void TForm9::Label9Click(TObject* /*Sender*/) { Answer(Label9, false); }
void TForm9::Label3Click(TObject* /*Sender*/) { Answer(Label3, true); }
// Statements 2 to 5: "wrong" scores.
void TForm9::Label14Click(TObject* /*Sender*/) { Answer(Label14, true); }
// Brings no point but still counts towards the five clicks, as any box does.
void TForm9::Label10Click(TObject* /*Sender*/) { Answer(Label10, false); }
void TForm9::Label2Click(TObject* /*Sender*/) { Answer(Label2, true); }
void TForm9::Label11Click(TObject* /*Sender*/) { Answer(Label11, false); }
void TForm9::Label8Click(TObject* /*Sender*/) { Answer(Label8, true); }
void TForm9::Label12Click(TObject* /*Sender*/) { Answer(Label12, false); }
void TForm9::Label7Click(TObject* /*Sender*/) { Answer(Label7, true); }
void TForm9::Label15Click(TObject* /*Sender*/) { Answer(Label15, false); }
