// The interlude after the first reading passage's level: a clip, and after a
// wait of 20 seconds two sentences and "weiter", the level gate.
#pragma once

#include "platform/Vcl.h"

class TForm11 : public TForm {
 public:
  TAnimate* Animate1;
  TButton* Button1;  // hidden until the wait is over
  TLabel* Label1;
  TLabel* Label2;
  TTimer* Timer1;  // the wait; enabled by the end of Form10's series

  void Button1Click(TObject* Sender);
  void Timer1Timer(TObject* Sender);

  explicit TForm11(TComponent* Owner);
};

extern TForm11* Form11;
