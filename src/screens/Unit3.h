// The warm-up screen: one sample question whose five answers are each
// commented in a message box. Nothing here is scored.
#pragma once

#include "platform/Vcl.h"

class TForm3 : public TForm {
 public:
  TLabel* Label1;  // heading
  TLabel* Label2;  // the question
  TLabel* Label4;  // a)
  TLabel* Label5;  // b)
  TLabel* Label6;  // c)
  TLabel* Label3;  // d)
  TLabel* Label8;  // e)
  TButton* Button1;

  void Label4Click(TObject* Sender);
  void Label5Click(TObject* Sender);
  void Label6Click(TObject* Sender);
  void Label3Click(TObject* Sender);
  void Label8Click(TObject* Sender);
  void Button1Click(TObject* Sender);

  explicit TForm3(TComponent* Owner);
};

extern TForm3* Form3;
