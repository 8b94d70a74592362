#pragma once

#include "platform/Vcl.h"

class TForm10 : public TForm {
 public:


  explicit TForm10(TComponent* Owner);
};

extern TForm10* Form10;
