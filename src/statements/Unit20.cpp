#include "statements/Unit20.h"

#include "core/Unit1.h"
#include "screens/Unit21.h"
#include "statements/StatementScreen.h"

TForm20* Form20 = nullptr;

namespace {

// Clicks on this screen's answer boxes. The screen has no show handler: the
// count starts at 0 with the screen and the screen is shown once.
int AnswerCount = 0;

// Every box writes the score box; the screen closes before the next one shows.
constexpr TStatementRules kRules{true, THandOver::CloseFirst};

const QStringList kPassage{
    "William was 39 years old when he invaded England, and he ruled it for 21 ",
    "years. He gave land and castles to thousands of Normans who had come",
    "over with him, and Norman French became the official language. The",
    "Anglo-Saxon farmers, however, went on speaking their own language.",
    "",
    "In the centuries that followed, the two languages slowly grew together,",
    "and English became a mixture of German and French words. In this way",
    "the Normans made the English language much richer than it had been.",
    "They also brought Norman law to England, and under their strong rule",
    "the country enjoyed good order and peace for a long time.",
};

}  // namespace

TForm20::TForm20(TComponent* Owner) : TForm(Owner) {
  AnswerCount = 0;
  SetCaption("Form20");
  SetClientSize(688, 453);
  SetColor(0xDEBCBC);

  Label16 = new TLabel(this);
  Label16->SetLeft(264);
  Label16->SetTop(112);
  Label16->SetCaption("erreichte Punktzahl:");

  Edit1 = new TEdit(this);
  Edit1->SetBounds(264, 152, 65, 21);
  Edit1->SetTabOrder(1);

  Memo1 = NewPassage(this, 259, 217, 423, 163, ssNone, kPassage);
  Memo1->SetBorderStyle(bsNone);
  Memo1->SetTabOrder(0);

  Label1 = NewStatementLabel(this, 234, 416, 495, "William was the first man of the country for twenty-one years.");
  Label2 = NewStatementLabel(this, 234, 442, 495, "Nobody was allowed to speak Anglo-Saxon any more.");
  Label3 = NewStatementLabel(this, 234, 468, 495, "English consists of German and French words.");
  Label4 = NewStatementLabel(this, 234, 494, 495, "The farmers took over the new language.");
  Label5 = NewStatementLabel(this, 234, 520, 503,
                             "After the Normans had invaded England, the English language became richer.");
  // The last statement is the longest: in Arial 15 px it takes 502 of its
  // line's 503 pixels. Should a face measure it wider, the line grows to its
  // text, so that the statement is read to its end and not cut off after
  // "became rich"; it stays clear of the boxes.
  Label5->SetWidenToText(true);

  Label6 = NewAnswerBox(this, 811, 416, "right", kRightBoxColor, Handler(&TForm20::Label6Click));
  Label7 = NewAnswerBox(this, 811, 442, "right", kRightBoxColor, Handler(&TForm20::Label7Click));
  Label8 = NewAnswerBox(this, 811, 468, "right", kRightBoxColor, Handler(&TForm20::Label8Click));
  Label9 = NewAnswerBox(this, 811, 494, "right", kRightBoxColor, Handler(&TForm20::Label9Click));
  Label10 = NewAnswerBox(this, 811, 520, "right", kRightBoxColor, Handler(&TForm20::Label10Click));

  Label11 = NewAnswerBox(this, 863, 416, "false", kWrongBoxColor, Handler(&TForm20::Label11Click));
  Label12 = NewAnswerBox(this, 863, 442, "false", kWrongBoxColor, Handler(&TForm20::Label12Click));
  Label13 = NewAnswerBox(this, 863, 468, "false", kWrongBoxColor, Handler(&TForm20::Label13Click));
  Label14 = NewAnswerBox(this, 863, 494, "false", kWrongBoxColor, Handler(&TForm20::Label14Click));
  Label15 = NewAnswerBox(this, 863, 520, "false", kWrongBoxColor, Handler(&TForm20::Label15Click));
}

void TForm20::Answer(TLabel* box, bool scores) {
  AnswerBoxClick(kRules, AnswerCount, box, scores, Edit1, this, Form21);
}

// Statements 1, 3 and 5 are right; statements 2 and 4 are false.
void TForm20::Label6Click(TObject* /*Sender*/) { Answer(Label6, true); }
void TForm20::Label7Click(TObject* /*Sender*/) { Answer(Label7, false); }
void TForm20::Label8Click(TObject* /*Sender*/) { Answer(Label8, true); }
void TForm20::Label9Click(TObject* /*Sender*/) { Answer(Label9, false); }
void TForm20::Label10Click(TObject* /*Sender*/) { Answer(Label10, true); }
void TForm20::Label11Click(TObject* /*Sender*/) { Answer(Label11, false); }
void TForm20::Label12Click(TObject* /*Sender*/) { Answer(Label12, true); }
void TForm20::Label13Click(TObject* /*Sender*/) { Answer(Label13, false); }
void TForm20::Label14Click(TObject* /*Sender*/) { Answer(Label14, true); }
void TForm20::Label15Click(TObject* /*Sender*/) { Answer(Label15, false); }
