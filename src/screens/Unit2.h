// The instruction screen: what the task is and how it is scored.
#pragma once

#include "platform/Vcl.h"

class TForm2 : public TForm {
 public:
  TLabel* Label2;
  TLabel* Label1;
  TLabel* Label3;
  TLabel* Label4;
  TButton* Button1;

  void Button1Click(TObject* Sender);

  explicit TForm2(TComponent* Owner);
};

extern TForm2* Form2;
