#include "screens/Unit3.h"

#include "core/Unit1.h"
#include "series/Unit4.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form3");
  SetClientSize(688, 453);
  SetColor(0xFFD2FF);

  // The heading keeps its width and wraps within it.
  Label1 = new TLabel(this);
  Label1->SetBounds(342, 224, 258, 29);
  Label1->SetWordWrap(true);
  Label1->SetTransparent(true);
  Label1->SetCaption("Zuerst eine Testfrage:");
  Label1->Font()->SetName("MS Sans Serif");
  Label1->Font()->SetHeight(24);
  Label1->Font()->SetStyle(fsBold);
  Label1->Font()->SetColor(clRed);

  Label2 = new TLabel(this);
  Label2->SetBounds(342, 289, 260, 19);
  Label2->SetTransparent(true);
  Label2->SetCaption("Wo residiert die englische Queen?");
  Label2->Font()->SetName("Arial");
  Label2->Font()->SetHeight(16);
  Label2->Font()->SetStyle(fsBold);
  Label2->Font()->SetColor(clRed);

  // The answers are fields of a fixed size; d) is a shade darker and sits
  // 2 px further right.
  Label4 = new TLabel(this);
  Label4->SetAutoSize(false);
  Label4->SetBounds(390, 340, 179, 20);
  Label4->SetColor(0xFFAAFF);
  Label4->SetCaption("a)Buckingham Palace");
  Label4->Font()->SetName("MS Sans Serif");
  Label4->Font()->SetHeight(16);
  Label4->Font()->SetStyle(fsBold);
  Label4->Font()->SetColor(clRed);
  Label4->OnClick = Handler(&TForm3::Label4Click);

  Label5 = new TLabel(this);
  Label5->SetAutoSize(false);
  Label5->SetBounds(390, 374, 141, 20);
  Label5->SetColor(0xFFAAFF);
  Label5->SetCaption("b)Downing Street");
  Label5->Font()->Assign(*Label4->Font());
  Label5->OnClick = Handler(&TForm3::Label5Click);

  Label6 = new TLabel(this);
  Label6->SetAutoSize(false);
  Label6->SetBounds(390, 408, 81, 20);
  Label6->SetColor(0xFFAAFF);
  Label6->SetCaption("c)Windsor");
  Label6->Font()->Assign(*Label4->Font());
  Label6->OnClick = Handler(&TForm3::Label6Click);

  Label3 = new TLabel(this);
  Label3->SetAutoSize(false);
  Label3->SetBounds(392, 440, 60, 20);
  Label3->SetColor(0xFF9FFF);
  Label3->SetCaption("d) Eton");
  Label3->Font()->Assign(*Label4->Font());
  Label3->OnClick = Handler(&TForm3::Label3Click);

  Label8 = new TLabel(this);
  Label8->SetAutoSize(false);
  Label8->SetBounds(390, 481, 172, 20);
  Label8->SetColor(0xFFAAFF);
  Label8->SetCaption("e)Kensington Garden");
  Label8->Font()->Assign(*Label4->Font());
  Label8->OnClick = Handler(&TForm3::Label8Click);

  Button1 = new TButton(this);
  Button1->SetBounds(631, 412, 57, 41);
  Button1->SetCaption("weiter");
  Button1->Font()->SetName("MS Sans Serif");
  Button1->Font()->SetHeight(16);
  Button1->Font()->SetStyle(fsBold);
  Button1->Font()->SetColor(clRed);
  Button1->OnClick = Handler(&TForm3::Button1Click);
}

// Each answer is commented in a box that waits for OK; the clock and the clips
// run on meanwhile. The answers may be tried in any order, as often as the
// student likes.
void TForm3::Label4Click(TObject* /*Sender*/) { ShowMessage("very good"); }
void TForm3::Label5Click(TObject* /*Sender*/) { ShowMessage("Hier regiert der Premierminister"); }
void TForm3::Label6Click(TObject* /*Sender*/) { ShowMessage("Dies ist der Sommersitz der Königin"); }
void TForm3::Label3Click(TObject* /*Sender*/) { ShowMessage("dies ist eine berühmte Privatschule"); }
void TForm3::Label8Click(TObject* /*Sender*/) { ShowMessage("Leider falsch"); }

// On to the first series, whether an answer was tried or not.
void TForm3::Button1Click(TObject* /*Sender*/) {
  Close();
  Form4->Show();
}
