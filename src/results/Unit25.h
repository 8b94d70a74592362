#pragma once

#include "platform/Vcl.h"

class TForm25 : public TForm {
 public:
  TButton* Button3;
  TButton* Button1;
  TLabel* Label4;

  void Button1Click(TObject* Sender);
  void Button3Click(TObject* Sender);

  explicit TForm25(TComponent* Owner);
};

extern TForm25* Form25;
