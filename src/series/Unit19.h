#pragma once

#include "platform/Vcl.h"

class TForm19 : public TForm {
 public:


  explicit TForm19(TComponent* Owner);
};

extern TForm19* Form19;
