// The question series of the fourth level: fifteen items of everyday English
// (gerund and infinitive, prepositions, replies, future forms), text only.
#pragma once

#include "platform/Vcl.h"

namespace Unit12 {
// The question on show, 1 to 15; 16 once the series has ended.
extern int QuestionIndex;
}  // namespace Unit12

class TForm12 : public TForm {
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

  explicit TForm12(TComponent* Owner);
};

extern TForm12* Form12;
