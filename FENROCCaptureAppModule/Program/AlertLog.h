#pragma once
// Without a screen, the console is where a person sees the alerts: each one that appears is logged
// with its title, message and buttons, while an AlertLog is alive.

class AlertLog {
  public:
    AlertLog();
    ~AlertLog();
    AlertLog(const AlertLog&) = delete;
    AlertLog& operator=(const AlertLog&) = delete;
};
