#include "results/Unit25.h"

#include "core/Unit1.h"

TForm25* Form25 = nullptr;

TForm25::TForm25(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form25");
  SetClientSize(688, 453);
  SetColor(clBtnFace);
  Button3 = new TButton(this);
  Button3->SetBounds(552, 360, 137, 57);
  Button3->SetCaption("beenden ohne zu drucken");
  Button3->OnClick = Handler(&TForm25::Button3Click);
  Button1 = new TButton(this);
  Button1->SetBounds(552, 440, 137, 57);
  Button1->SetCaption("beenden und drucken");
  Button1->OnClick = Handler(&TForm25::Button1Click);
  Label4 = new TLabel(this);
  Label4->SetBounds(408, 488, 0, 13);
}

void TForm25::Button1Click(TObject* /*Sender*/) { Form1->Close(); }

void TForm25::Button3Click(TObject* /*Sender*/) { Form1->Close(); }
