#pragma once

#include "platform/Vcl.h"

class TForm23 : public TForm {
 public:


  explicit TForm23(TComponent* Owner);
};

extern TForm23* Form23;
