#include "HaldenCCProcessing/Sources/EnumToStringConverter.h"

std::string EnumToStringConverter::getTransactionStatusName(int status) {
    switch (status) {
        case 1:
            return "Approved";
        case 6:
            return "Declined";
        case 7:
            return "Needs to be Reversed";
        default:
            return "Unknown";
    }
}

std::string EnumToStringConverter::getPaymentTypeName(int paymentType) {
    switch (paymentType) {
        case 1:
            return "Credit";
        case 2:
            return "Debit";
        default:
            return "Unknown";
    }
}
