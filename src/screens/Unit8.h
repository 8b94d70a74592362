// The instruction screen before the reading passages.
#pragma once

#include "platform/Vcl.h"

class TForm8 : public TForm {
 public:
  TMemo* Memo1;  // first in the tab order: it has the focus on show
  TButton* Button1;

  void Button1Click(TObject* Sender);

  explicit TForm8(TComponent* Owner);
};

extern TForm8* Form8;
