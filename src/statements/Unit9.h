#pragma once

#include "platform/Vcl.h"

class TForm9 : public TForm {
 public:


  explicit TForm9(TComponent* Owner);
};

extern TForm9* Form9;
