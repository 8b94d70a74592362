// The question series that ends the reading level: sixteen items of everyday
// English, text only. Its end starts the wait of the interlude after it.
#pragma once

#include "platform/Vcl.h"

namespace Unit10 {
// The question on show, 1 to 16; 17 once the series has ended.
extern int QuestionIndex;
}  // namespace Unit10

class TForm10 : public TForm {
 public:
  TLabel* Label2;    // the score box's caption
  TButton* Button1;  // the advance button, never seen
  TEdit* Edit1;      // the score box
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

  explicit TForm10(TComponent* Owner);
};

extern TForm10* Form10;
