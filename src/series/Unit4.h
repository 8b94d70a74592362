// The first question series: eleven items of elementary English, text only.
#pragma once

#include "platform/Vcl.h"

namespace Unit4 {
// The question on show, 1 to 11; 12 once the series has ended.
extern int QuestionIndex;
}  // namespace Unit4

class TForm4 : public TForm {
 public:
  TButton* Button1;  // the advance button, never seen
  TEdit* Edit1;      // the score box
  TLabel* Label2;    // its caption
  TLabel* Label1;    // the question
  TLabel* Label3;    // a)
  TLabel* Label4;    // b)
  TLabel* Label5;    // c)
  TLabel* Label6;    // d)

  void FormShow(TObject* Sender);
  void Button1Click(TObject* Sender);
  void Label3Click(TObject* Sender);
  void Label4Click(TObject* Sender);
  void Label5Click(TObject* Sender);
  void Label6Click(TObject* Sender);

  explicit TForm4(TComponent* Owner);
};

extern TForm4* Form4;
