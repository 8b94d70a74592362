#pragma once

#include "platform/Vcl.h"

class TForm12 : public TForm {
 public:


  explicit TForm12(TComponent* Owner);
};

extern TForm12* Form12;
