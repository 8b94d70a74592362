#include "screens/Unit8.h"

#include "core/Unit1.h"
#include "statements/Unit9.h"

TForm8* Form8 = nullptr;

TForm8::TForm8(TComponent* Owner) : TForm(Owner) {
  SetCaption("Form8");
  SetClientSize(688, 453);
  SetColor(0xECECD9);

  // The instructions, borderless on the screen's colour. The student may type
  // into them; nothing reads what is there.
  Memo1 = new TMemo(this);
  Memo1->SetBounds(287, 230, 601, 305);
  Memo1->SetColor(0xECECD9);
  Memo1->Font()->SetName("Arial Black");
  Memo1->Font()->SetHeight(19);
  Memo1->Font()->SetColor(clWindowText);
  Memo1->SetBorderStyle(bsNone);
  Memo1->SetScrollBars(ssNone);
  Memo1->Lines()->Assign({
      "Lies den folgenden Text:",
      "",
      "Danach werden Sätze auf dem Bildschirm ",
      "eingeblendet.",
      "",
      "Entscheide danach, ob die Sätze mit dem Inhalt des ",
      "Textes übereinstimmen oder nicht",
      "",
      "Klicke dann das rote (Satz stimmt nicht überein)",
      "oder das grüne Kästchen (Satz stimmt überein)",
      "an!",
  });

  Button1 = new TButton(this);
  Button1->SetBounds(816, 574, 73, 41);
  Button1->SetCaption("weiter");
  Button1->Font()->SetName("Arial Black");
  Button1->Font()->SetHeight(19);
  Button1->Font()->SetStyle(fsBold);
  Button1->Font()->SetColor(clWindowText);
  Button1->OnClick = Handler(&TForm8::Button1Click);
}

// The first passage comes up before this screen goes.
void TForm8::Button1Click(TObject* /*Sender*/) {
  Form9->Show();
  Close();
}
