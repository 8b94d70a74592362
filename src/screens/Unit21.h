// An interlude between two levels: a clip and "weiter", the level gate.
#pragma once

#include "platform/Vcl.h"

class TForm21 : public TForm {
 public:
  TAnimate* Animate1;
  TButton* Button1;

  void Button1Click(TObject* Sender);

  explicit TForm21(TComponent* Owner);
};

extern TForm21* Form21;
