#pragma once
// The names of the authorisation response's codes, for the page's JSON.

#include <string>

class EnumToStringConverter {
  public:
    // 1 "Approved", 6 "Declined", 7 "Needs to be Reversed", any other "Unknown".
    static std::string getTransactionStatusName(int status);
    // 1 "Credit", 2 "Debit", any other "Unknown".
    static std::string getPaymentTypeName(int paymentType);
};
