/*
 * Runs a reading exercise on a passage about women farmers and then leaves for the result screen.
 * The constructor lays out the passage, the statements and their boxes; each box's handler calls
 * Answer with its own label and a scoring flag, and Answer passes both on to AnswerBoxClick with
 * this screen's counter. Showing the screen clears that counter and fills the score box from the
 * shared Score.
 */
#include "statements/Unit23.h"

#include "core/Unit1.h"
#include "results/Unit24.h"
#include "statements/StatementScreen.h"

TForm23* Form23 = nullptr;

namespace {

// Clicks on this screen's answer boxes.
int AnswerCount = 0;

// Every box writes the score box; the screen closes before the result screen
// shows.
constexpr TStatementRules kRules{true, THandOver::CloseFirst};

// The statements are judged against this text, so a new wording may turn a scoring flag below. The
// word "widow" alone settles statement 1: there is no husband at work to compare with.
const QStringList kPassage{
    "Women Farmers",
    "Jennifer Benson, a 54-year-old widow, gets up at half past four every",
    "morning and starts a sixteen-hour working day on her farm in Iowa.",
    "She is one of a large number of American women who run their own",
    "farms. Today a woman on a farm no longer just mends the clothes,",
    "cleans the house and puts tomatoes into tins; she also drives the",
    "tractor, keeps the accounts and decides what to grow. When their",
    "husbands die, many farmers' widows stay on their farms instead of",
    "selling them, and carry on the work alone. And a great many farmers'",
    "wives are not simply helpers in the kitchen and the yard: they are",
    "their husbands' full business partners.",
    " ",
};

}  // namespace

TForm23::TForm23(TComponent* Owner) : TForm(Owner) {
  AnswerCount = 0;
  SetCaption("Form23");
  SetClientSize(688, 453);
  SetColor(clBtnFace);
  // The score is read on show and not here, so points gained after this constructor has run are
  // included.
  OnShow = Handler(&TForm23::FormShow);

  Label16 = new TLabel(this);
  Label16->SetLeft(216);
  Label16->SetTop(160);
  Label16->SetCaption("erreichte Punktzahl:");

  Edit1 = new TEdit(this);
  Edit1->SetBounds(216, 184, 65, 21);
  Edit1->SetTabOrder(1);

  Memo1 = NewPassage(this, 217, 262, 423, 137, ssVertical, kPassage);
  Memo1->SetTabOrder(0);

  Label1 = NewStatementLabel(this, 204, 424, 541, "Mrs Benson works as much as her husband.");
  Label2 = NewStatementLabel(this, 204, 450, 541, "Only few women run a farm in the USA.");
  // False because of one word: the passage says that women no longer "just" mend the clothes, not
  // that they have stopped.
  Label3 =
      NewStatementLabel(this, 204, 476, 541, "The women working on a farm today no longer must mend their clothes.");
  // The one right statement, borne out by the widows who stay on their farms instead of selling
  // them.
  Label4 = NewStatementLabel(this, 204, 502, 541,
                             "A lot of  farmers' wives don't  leave the farm after the death of their husbands.");
  Label5 = NewStatementLabel(this, 204, 528, 541, "Most farmers' wives just work in the kitchen.");

  // The "false" boxes are created after the "right" boxes, so they lie above
  // them where the two overlap (x 807 to 811).
  Label6 = NewAnswerBox(this, 779, 424, "right", kRightBoxColor, Handler(&TForm23::Label6Click));
  Label7 = NewAnswerBox(this, 779, 450, "right", kRightBoxColor, Handler(&TForm23::Label7Click));
  Label8 = NewAnswerBox(this, 779, 476, "right", kRightBoxColor, Handler(&TForm23::Label8Click));
  Label9 = NewAnswerBox(this, 779, 502, "right", kRightBoxColor, Handler(&TForm23::Label9Click));
  Label10 = NewAnswerBox(this, 779, 528, "right", kRightBoxColor, Handler(&TForm23::Label10Click));

  // The "false" boxes reuse the tops of the "right" ones, 424 to 528 in steps of 26, which ties
  // each to its statement.
  Label11 = NewAnswerBox(this, 807, 424, "false", kWrongBoxColor, Handler(&TForm23::Label11Click));
  Label12 = NewAnswerBox(this, 807, 450, "false", kWrongBoxColor, Handler(&TForm23::Label12Click));
  Label13 = NewAnswerBox(this, 807, 476, "false", kWrongBoxColor, Handler(&TForm23::Label13Click));
  Label14 = NewAnswerBox(this, 807, 502, "false", kWrongBoxColor, Handler(&TForm23::Label14Click));
  Label15 = NewAnswerBox(this, 807, 528, "false", kWrongBoxColor, Handler(&TForm23::Label15Click));
}

void TForm23::FormShow(TObject* /*Sender*/) {
  AnswerCount = 0;
  // AnswerBoxClick writes the score box only after a click; without this line the points so far
  // would not appear until then.
  Edit1->SetText(IntToStr(Score));
}

// AnswerCount goes in by reference, so the count lasts from one click to the next.
void TForm23::Answer(TLabel* box, bool scores) {
  AnswerBoxClick(kRules, AnswerCount, box, scores, Edit1, this, Form24);
}

// Statement 4 is right; statements 1, 2, 3 and 5 are false.
void TForm23::Label6Click(TObject* /*Sender*/) { Answer(Label6, false); }
void TForm23::Label7Click(TObject* /*Sender*/) { Answer(Label7, false); }
void TForm23::Label8Click(TObject* /*Sender*/) { Answer(Label8, false); }
// Label9 and Label14 belong to statement 4, the one pair in which "right" scores.
void TForm23::Label9Click(TObject* /*Sender*/) { Answer(Label9, true); }
void TForm23::Label10Click(TObject* /*Sender*/) { Answer(Label10, false); }
void TForm23::Label11Click(TObject* /*Sender*/) { Answer(Label11, true); }
void TForm23::Label12Click(TObject* /*Sender*/) { Answer(Label12, true); }
void TForm23::Label13Click(TObject* /*Sender*/) { Answer(Label13, true); }
void TForm23::Label14Click(TObject* /*Sender*/) { Answer(Label14, false); }
void TForm23::Label15Click(TObject* /*Sender*/) { Answer(Label15, true); }
