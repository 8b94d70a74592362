#pragma once

#include "platform/Vcl.h"

class TForm17 : public TForm {
 public:


  explicit TForm17(TComponent* Owner);
};

extern TForm17* Form17;
