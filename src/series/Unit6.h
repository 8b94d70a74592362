// The second question series: thirteen items, most with a picture above the
// question.
#pragma once

#include "platform/Vcl.h"

namespace Unit6 {
// The question on show, 1 to 13; 14 once the series has ended.
extern int QuestionIndex;
}  // namespace Unit6

class TForm6 : public TForm {
 public:
  TImage* Image1;    // the picture of the question
  TLabel* Label1;    // the question
  TLabel* Label3;    // a)
  TLabel* Label5;    // b)
  TLabel* Label2;    // c)
  TLabel* Label6;    // d)
  TButton* Button1;  // the advance button, never seen
  TEdit* Edit1;      // the score box
  TLabel* Label4;    // its caption

  void FormShow(TObject* Sender);
  void Button1Click(TObject* Sender);
  void Label3Click(TObject* Sender);
  void Label5Click(TObject* Sender);
  void Label2Click(TObject* Sender);
  void Label6Click(TObject* Sender);

  explicit TForm6(TComponent* Owner);
};

extern TForm6* Form6;
