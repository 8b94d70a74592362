// An interlude between two levels: a clip and "weiter", the level gate.
#pragma once

#include "platform/Vcl.h"

class TForm18 : public TForm {
 public:
  TAnimate* Animate1;
  TButton* Button1;

  void Button1Click(TObject* Sender);

  explicit TForm18(TComponent* Owner);
};

extern TForm18* Form18;
