// The last question series: nine items (prepositions after verbs, adjective and
// adverb, word formation, a question about the subject), text only.
#pragma once

#include "platform/Vcl.h"

namespace Unit22 {
// The question on show, 1 to 9; 10 once the series has ended.
extern int QuestionIndex;
}  // namespace Unit22

class TForm22 : public TForm {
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

  explicit TForm22(TComponent* Owner);
};

extern TForm22* Form22;
