/*
 * An interlude screen, left through the level gate at 17 points.
 */
#pragma once

#include "platform/Vcl.h"

class TForm7 : public TForm {
 public:
  TButton* Button1;

  void Button1Click(TObject* Sender);

  explicit TForm7(TComponent* Owner);
};

extern TForm7* Form7;
