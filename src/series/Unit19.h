// The question series of the seventh level: an opening question in the design
// captions, then seventeen items, text only. It has no show handler.
#pragma once

#include "platform/Vcl.h"

namespace Unit19 {
// 0 while the opening question is on show; then the question on show, 1 to
// 17; 18 once the series has ended.
extern int QuestionIndex;
}  // namespace Unit19

class TForm19 : public TForm {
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

  void Button1Click(TObject* Sender);
  void Label3Click(TObject* Sender);
  void Label5Click(TObject* Sender);
  void Label2Click(TObject* Sender);
  void Label6Click(TObject* Sender);

  explicit TForm19(TComponent* Owner);
};

extern TForm19* Form19;
