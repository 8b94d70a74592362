/*
 * An interlude screen, left through the level gate at 6 points.
 */
#pragma once

#include "platform/Vcl.h"

class TForm5 : public TForm {
 public:
  TButton* Button1;

  void Button1Click(TObject* Sender);

  explicit TForm5(TComponent* Owner);
};

extern TForm5* Form5;
