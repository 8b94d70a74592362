#pragma once

#include "platform/Vcl.h"

class TForm24 : public TForm {
 public:
  TButton* Button1;

  void Button1Click(TObject* Sender);

  explicit TForm24(TComponent* Owner);
};

extern TForm24* Form24;
