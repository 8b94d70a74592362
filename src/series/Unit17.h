// The question series of the sixth level: fifteen items (as and like, question
// tags, modal verbs, conditionals), text only. Its advance button is Button2
// and its score box Edit2; Label4, Button1 and Edit1 lie above the screen,
// never seen, and take no part in the series.
#pragma once

#include "platform/Vcl.h"

namespace Unit17 {
// The question on show, 1 to 15; 16 once the series has ended.
extern int QuestionIndex;
}  // namespace Unit17

class TForm17 : public TForm {
 public:
  TImage* Image1;    // never given a picture
  TLabel* Label1;    // the question
  TLabel* Label3;    // a)
  TLabel* Label5;    // b)
  TLabel* Label2;    // c)
  TLabel* Label6;    // d)
  TLabel* Label4;    // never seen
  TLabel* Label7;    // the score box's caption
  TButton* Button1;  // never seen, no handler
  TEdit* Edit1;      // never seen; first in the tab order, so it takes the focus
  TButton* Button2;  // the advance button, never seen
  TEdit* Edit2;      // the score box

  void FormShow(TObject* Sender);
  void Button2Click(TObject* Sender);
  void Label3Click(TObject* Sender);
  void Label5Click(TObject* Sender);
  void Label2Click(TObject* Sender);
  void Label6Click(TObject* Sender);

  explicit TForm17(TComponent* Owner);
};

extern TForm17* Form17;
