#pragma once

#include "platform/Vcl.h"

class TForm6 : public TForm {
 public:


  explicit TForm6(TComponent* Owner);
};

extern TForm6* Form6;
