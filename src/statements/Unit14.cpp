/*
 * Shows a passage with five statements and scores the reader's verdict on each through two
 * coloured boxes. Each click handler names its box and says whether it scores; Answer adds this
 * screen's rules, counter, score box and successor and calls AnswerBoxClick, which does the rest.
 * AnswerCount belongs to this screen alone, while Score is shared with the other reading screens.
 */
#include "statements/Unit14.h"

#include "core/Unit1.h"
#include "series/Unit15.h"
#include "statements/StatementScreen.h"

TForm14* Form14 = nullptr;

namespace {

// Clicks on this screen's answer boxes.
int AnswerCount = 0;

// Every box writes the score box; the screen closes before the next one shows.
constexpr TStatementRules kRules{true, THandOver::CloseFirst};

// Each string is one line of the memo, so the breaks are set by hand. The scoring flags below rest
// on this text: 5,200 people at night make statement 1 false, and over 400,000 commuters make
// statement 2 right. Change the two together.
const QStringList kPassage{
    "I work in the City of London. I don't live there. The ",
    "City has a night population of only 5,200 people, but",
    "every working day over 400,000 commuters come in",
    "by train, bus and car. Some of them travel a long",
    "way from small towns and villages in Kent. I live in",
    "Blackheath, about eight kilometres from the City,",
    "and I go to work by train.",
    "",
    "I live there with my wife Mary, our daughters Susan",
    "and Vicky and our dog Griff. We have a homely house",
    "in a quiet road. It is not too far from the shops and",
    "the school, so we can walk there in a few minutes.",
    "",
};

}  // namespace

TForm14::TForm14(TComponent* Owner) : TForm(Owner) {
  AnswerCount = 0;
  SetCaption("Form14");
  SetClientSize(688, 453);
  SetColor(0xFFDFFF);
  OnShow = Handler(&TForm14::FormShow);

  Label17 = new TLabel(this);
  Label17->SetLeft(304);
  Label17->SetTop(104);
  Label17->SetCaption("erreichte Punktzahl:");

  Edit1 = new TEdit(this);
  Edit1->SetBounds(304, 128, 49, 21);
  Edit1->SetTabOrder(1);

  Memo1 = NewPassage(this, 309, 179, 321, 233, ssVertical, kPassage);
  // Tab order 0 puts the passage ahead of the score box, although it is created later.
  Memo1->SetTabOrder(0);

  // The rows stand 26 px apart, from 443 to 547, and the boxes below repeat these tops so that
  // each pair lines up with its statement.
  Label1 = NewStatementLabel(this, 213, 443, 500, "About 400,000 people live in the City of London.");
  Label2 = NewStatementLabel(this, 213, 469, 500, "400,000 people come to London City every day.");
  Label3 = NewStatementLabel(this, 213, 495, 500, "People living in Kent don't work in the City of London.");
  Label4 = NewStatementLabel(this, 213, 521, 500, "The house in Blackheath is nice, but there is too much noise.");
  Label5 =
      NewStatementLabel(this, 213, 547, 500, "When they want to go shopping they must drive long ways to the shops.");

  // Statement n has its "right" box in Label(5+n) and its "false" box in Label(10+n): statement 3
  // goes with Label8 and Label13.
  Label6 = NewAnswerBox(this, 760, 443, "right", kRightBoxColor, Handler(&TForm14::Label6Click));
  Label7 = NewAnswerBox(this, 760, 469, "right", kRightBoxColor, Handler(&TForm14::Label7Click));
  Label8 = NewAnswerBox(this, 760, 495, "right", kRightBoxColor, Handler(&TForm14::Label8Click));
  Label9 = NewAnswerBox(this, 760, 521, "right", kRightBoxColor, Handler(&TForm14::Label9Click));
  Label10 = NewAnswerBox(this, 760, 547, "right", kRightBoxColor, Handler(&TForm14::Label10Click));

  Label11 = NewAnswerBox(this, 820, 443, "false", kWrongBoxColor, Handler(&TForm14::Label11Click));
  Label12 = NewAnswerBox(this, 820, 469, "false", kWrongBoxColor, Handler(&TForm14::Label12Click));
  Label13 = NewAnswerBox(this, 820, 495, "false", kWrongBoxColor, Handler(&TForm14::Label13Click));
  Label14 = NewAnswerBox(this, 820, 521, "false", kWrongBoxColor, Handler(&TForm14::Label14Click));
  Label15 = NewAnswerBox(this, 820, 547, "false", kWrongBoxColor, Handler(&TForm14::Label15Click));
}

// The count starts at 0 on each show, so the fifth click after it hands over; Score is left alone.
void TForm14::FormShow(TObject* /*Sender*/) { AnswerCount = 0; }

// Form15 is read at the click, so it need not be set when this screen is constructed.
void TForm14::Answer(TLabel* box, bool scores) {
  AnswerBoxClick(kRules, AnswerCount, box, scores, Edit1, this, Form15);
}

// Statement 2 is right; statements 1, 3, 4 and 5 are false.
void TForm14::Label6Click(TObject* /*Sender*/) { Answer(Label6, false); }
void TForm14::Label7Click(TObject* /*Sender*/) { Answer(Label7, true); }
void TForm14::Label8Click(TObject* /*Sender*/) { Answer(Label8, false); }
void TForm14::Label9Click(TObject* /*Sender*/) { Answer(Label9, false); }
void TForm14::Label10Click(TObject* /*Sender*/) { Answer(Label10, false); }
// The flags from here on are the reverse of those of the "right" boxes. If one changes, its
// partner must change too, or the statement would offer two points or none.
void TForm14::Label11Click(TObject* /*Sender*/) { Answer(Label11, true); }
void TForm14::Label12Click(TObject* /*Sender*/) { Answer(Label12, false); }
void TForm14::Label13Click(TObject* /*Sender*/) { Answer(Label13, true); }
void TForm14::Label14Click(TObject* /*Sender*/) { Answer(Label14, true); }
void TForm14::Label15Click(TObject* /*Sender*/) { Answer(Label15, true); }
