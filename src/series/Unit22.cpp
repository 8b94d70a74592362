/*
 * Shows nine multiple-choice questions, the shortest table among the series here, and names Form23
 * as the screen to follow. The constructor creates the controls and binds their events, and
 * SeriesOf gathers controls, table and index for the shared functions. Start is reached when the
 * form is shown, Answer from the four labels, and Advance from the hidden button. Since the
 * description is rebuilt for each event, a control must be assigned before the first event that
 * reads it.
 */
#include "series/Unit22.h"

#include "core/Unit1.h"
#include "series/Series.h"
#include "statements/Unit23.h"

// Not set by the constructor, so it stays null until the created form is stored in it.
TForm22* Form22 = nullptr;

namespace Unit22 {
// Kept outside the form so that its address can go into the description. At 4 the row is
// Questions[3], "failed" scores as a; after row 9 comes 10, which has no row.
int QuestionIndex = 0;
}  // namespace Unit22

namespace {
using namespace series;

// Row k goes up when QuestionIndex becomes k: the stem, a) to d), and the
// options that score on it.
constexpr Question Questions[] = {
    {"It depends .. you, where we will have the party.", "on", "by", "from", "with", a},
    {"Many funny stories are based .. comic situations.", "in", "by", "on", "from", c},
    {"The patient´s recovery was ...!", "slowly", "slow", "in a slow way", "hardly", b},
    {"He could not go to University because he had .. his final exam.", "failed", "passed", "given", "succeeded in", a},
    {"He was ... to hospital.", "brought", "taken", "delivered", "transportation", b},
    {"... the doctor did his best, the patient´s recovery was slow.", "As", "Because", "Though", "Altogether", c},
    {"Can you explain this? Can you give an ...?", "explain", "explainment", "explation", "explanation", d},
    {"............? - My brother reads the paper every morning.", "Who does the paper read", "Who reads the paper",
     "Who do the paper read", "Where reads the paper", b},
    {"... he goes out in the evening.", "Useful", "Usually", "Use", "As useful", b},
};

// This screen in the roles of a series screen.
series::Screen SeriesOf(TForm22& form) {
  // The length of the series comes from the table given here, so a row can be added without
  // touching the handlers. The end value named in the header then shifts as well: ten rows would
  // end at 11.
  return {
      .form = &form,
      .questionIndex = &Unit22::QuestionIndex,
      .advanceButton = form.Button1,
      .scoreBox = form.Edit1,
      .stemLabel = form.Label1,
      .optionLabels = {form.Label3, form.Label5, form.Label2, form.Label6},
      .pictureBox = form.Image1,
      .questions = Questions,
      .show = ShowBehaviour::standard,
      .successor = Form23,
  };
}

}  // namespace

TForm22::TForm22(TComponent* Owner) : TForm(Owner) {
  // Sets the one index for the whole class, so two forms of this type could not hold separate
  // places in the series.
  Unit22::QuestionIndex = 0;

  SetCaption("Form22");
  SetClientSize(688, 453);
  SetColor(0x9ECDCD);

  Image1 = new TImage(this);
  Image1->SetBounds(392, 170, 289, 313);
  Image1->SetStretch(true);

  // The design captions are replaced by question 1 before the screen is first
  // painted.
  Label1 = new TLabel(this);
  // Just below the picture area, which ends at 170 + 313 = 483. A taller picture box would cover
  // the question or need this label and the answers moved down.
  Label1->SetBounds(388, 487, 332, 22);
  Label1->SetTransparent(true);
  Label1->SetCaption("The house .............. on top of the hill.");
  Label1->Font()->SetName("Arial");
  Label1->Font()->SetHeight(19);
  Label1->Font()->SetStyle(fsBold);
  Label1->Font()->SetColor(clRed);

  // Comes after Label1's font settings because that font is an argument of the call.
  Label3 = series::NewOptionLabel(this, 492, 519, 103, 22, 0xFFAAFF, "a) do stand", *Label1->Font(),
                                  Handler(&TForm22::Label3Click));

  Label5 = series::NewOptionLabel(this, 492, 551, 86, 22, 0xFFAAFF, "b) stands", *Label1->Font(),
                                  Handler(&TForm22::Label5Click));

  Label2 = series::NewOptionLabel(this, 492, 583, 74, 22, 0xFFAAFF, "c) stand", *Label1->Font(),
                                  Handler(&TForm22::Label2Click));

  Label6 = series::NewOptionLabel(this, 492, 615, 125, 22, 0xFFAAFF, "d) is standing", *Label1->Font(),
                                  Handler(&TForm22::Label6Click));

  Label4 = new TLabel(this);
  Label4->SetBounds(384, 106, 94, 13);
  Label4->SetCaption("erreichte Punktzahl:");

  Button1 = new TButton(this);
  Button1->SetBounds(647, 106, 49, 25);
  Button1->SetCaption("Button1");
  Button1->SetVisible(false);
  Button1->SetTabOrder(0);
  Button1->OnClick = Handler(&TForm22::Button1Click);

  Edit1 = new TEdit(this);
  Edit1->SetBounds(440, 122, 33, 21);
  Edit1->SetTabOrder(1);

  // The last step, once the controls read by SeriesOf have been created.
  OnShow = Handler(&TForm22::FormShow);
}

void TForm22::FormShow(TObject* /*Sender*/) { series::Start(SeriesOf(*this)); }
void TForm22::Button1Click(TObject* /*Sender*/) { series::Advance(SeriesOf(*this)); }
void TForm22::Label3Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::a); }
void TForm22::Label5Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::b); }
// Answers are told apart by their handler, not by Sender, which goes unused. On question 2 this
// one passes Option::c, and "on" scores.
void TForm22::Label2Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::c); }
void TForm22::Label6Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::d); }
