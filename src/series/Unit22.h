#pragma once

#include "platform/Vcl.h"

class TForm22 : public TForm {
 public:


  explicit TForm22(TComponent* Owner);
};

extern TForm22* Form22;
