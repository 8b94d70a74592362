// The question series of the fifth level, after its reading passage: fifteen
// items (used to, some and any, conditionals, modal verbs, pronouns), text only.
#pragma once

#include "platform/Vcl.h"

namespace Unit15 {
// The question on show, 1 to 15; 16 once the series has ended.
extern int QuestionIndex;
}  // namespace Unit15

class TForm15 : public TForm {
 public:
  TImage* Image1;    // never given a picture
  TLabel* Label1;    // the question
  TLabel* Label3;    // a)
  TLabel* Label5;    // b)
  TLabel* Label2;    // c)
  TLabel* Label6;    // d)
  TLabel* Label4;    // the score box's caption
  TButton* Button1;  // the advance button, never seen
  TEdit* Edit1;      // the score box

  void FormShow(TObject* Sender);
  void Button1Click(TObject* Sender);
  void Label3Click(TObject* Sender);
  void Label5Click(TObject* Sender);
  void Label2Click(TObject* Sender);
  void Label6Click(TObject* Sender);

  explicit TForm15(TComponent* Owner);
};

extern TForm15* Form15;
