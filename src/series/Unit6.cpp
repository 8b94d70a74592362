#include "series/Unit6.h"

#include "core/Unit1.h"
#include "screens/Unit7.h"
#include "series/Series.h"

TForm6* Form6 = nullptr;

namespace Unit6 {
int QuestionIndex = 0;
}  // namespace Unit6

namespace {
using namespace series;

// Row k goes up when QuestionIndex becomes k: the stem, a) to d), the options
// that score on it, and its picture; a row without a picture keeps the one
// shown before (none before question 2).
constexpr Question Questions[] = {
    {"Where ... Peter the day before yesterday?", "was", "has been", "were", "is", a},
    {"He was staying ... his friends.", "with", "by", "on", "to", a, "dancers2.wmf"},
    {"Where were you yesterday? - At school, but Mary ... there", "weren´t", "isn´t", "didn´t", "wasn´t", b | d,
     "schule.emf"},
    {"When did you ... school last Wednesday?", "having", "have", "has", "had", b},
    {"When ... he born?", "was", "were", "are", "have", a, "himmelblau.bmp"},
    {"They ... married a month ago.", "have", "got", "had", "are", b, "flowers.emf"},
    {"... they phone to Scotland yesterday?", "Do", "Made", "Did", "Called", c, "phone.emf"},
    {"Where were you when you ... him?", "have seen", "saw", "see", "seen", b, "man.emf"},
    {"I´d like a piece of cake, please. - ....!", "Please!", "Yes,please!", "Here you are", "That´s not nice", c,
     "cakes.emf"},
    {"The cakes weren´t good and we didn´t enjoy .... .", "it", "their", "they", "them", d},
    {"He was ... holiday in Wales", "in", "at", "on", "for", c, "himmelblau.bmp"},
    {"I don´t understand what he wants. - What...?", "does he want", "want´s he", "do he want", "he wants", a},
    {"Can you .. your name, please? - Yes it´s Mayer. M-a-y-e-r!", "pronounce", "tell", "spell", "slowly", c},
};

// This screen in the roles of a series screen.
series::Screen SeriesOf(TForm6& form) {
  return {
      .form = &form,
      .questionIndex = &Unit6::QuestionIndex,
      .advanceButton = form.Button1,
      .scoreBox = form.Edit1,
      .stemLabel = form.Label1,
      .optionLabels = {form.Label3, form.Label5, form.Label2, form.Label6},
      .pictureBox = form.Image1,
      .questions = Questions,
      .show = ShowBehaviour::standard,
      .successor = Form7,
  };
}

}  // namespace

TForm6::TForm6(TComponent* Owner) : TForm(Owner) {
  Unit6::QuestionIndex = 0;

  SetCaption("Form6");
  SetClientSize(688, 453);
  SetColor(0xD2E9FF);

  // Each picture is drawn stretched to the box, whatever its proportions.
  Image1 = new TImage(this);
  Image1->SetBounds(248, 104, 289, 313);
  Image1->SetStretch(true);

  // The question grows to the right with its text, past the design width for
  // long ones; the design captions are replaced by question 1 before the
  // screen is first painted. The answers lie below the design height.
  Label1 = new TLabel(this);
  Label1->SetBounds(364, 431, 332, 22);
  Label1->SetTransparent(true);
  Label1->SetCaption("The house .............. on top of the hill.");
  Label1->Font()->SetName("Arial");
  Label1->Font()->SetHeight(19);
  Label1->Font()->SetStyle(fsBold);
  Label1->Font()->SetColor(clRed);

  Label3 = series::NewOptionLabel(this, 396, 479, 103, 22, 0xFFAAFF, "a) do stand", *Label1->Font(),
                                  Handler(&TForm6::Label3Click));

  Label5 = series::NewOptionLabel(this, 396, 519, 86, 22, 0xFFAAFF, "b) stands", *Label1->Font(),
                                  Handler(&TForm6::Label5Click));

  Label2 = series::NewOptionLabel(this, 396, 559, 74, 22, 0xFFAAFF, "c) stand", *Label1->Font(),
                                  Handler(&TForm6::Label2Click));

  Label6 = series::NewOptionLabel(this, 396, 599, 125, 22, 0xFFAAFF, "d) is standing", *Label1->Font(),
                                  Handler(&TForm6::Label6Click));

  Button1 = new TButton(this);
  Button1->SetBounds(536, 40, 49, 25);
  Button1->SetCaption("Button1");
  Button1->SetVisible(false);
  Button1->SetTabOrder(0);
  Button1->OnClick = Handler(&TForm6::Button1Click);

  Edit1 = new TEdit(this);
  Edit1->SetBounds(112, 48, 33, 21);
  Edit1->SetTabOrder(1);

  Label4 = new TLabel(this);
  Label4->SetBounds(56, 32, 94, 13);
  Label4->SetCaption("erreichte Punktzahl:");

  OnShow = Handler(&TForm6::FormShow);
}

void TForm6::FormShow(TObject* /*Sender*/) { series::Start(SeriesOf(*this)); }
void TForm6::Button1Click(TObject* /*Sender*/) { series::Advance(SeriesOf(*this)); }
void TForm6::Label3Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::a); }
void TForm6::Label5Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::b); }
void TForm6::Label2Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::c); }
void TForm6::Label6Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::d); }
