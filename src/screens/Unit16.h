/*
 * An interlude screen, left through the level gate at 45 points.
 */
#pragma once

#include "platform/Vcl.h"

class TForm16 : public TForm {
 public:
  TButton* Button1;

  void Button1Click(TObject* Sender);

  explicit TForm16(TComponent* Owner);
};

extern TForm16* Form16;
