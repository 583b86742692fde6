#pragma once
// The native lists' raw values (a compact machine format of their own) as display text.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class ListFieldContentFormatter {
  public:
    virtual ~ListFieldContentFormatter() = default;
    virtual std::optional<std::string> format(std::string_view raw) const = 0;
};

class ListDateFormatter final : public ListFieldContentFormatter {
  public:
    // Patterns in ICU's date syntax; the output is shown in `timeZone` (ICU identifier).
    ListDateFormatter(std::string_view inputFormat, std::string_view outputFormat,
                      std::string_view timeZone);
    ~ListDateFormatter() override;
    std::optional<std::string> format(std::string_view raw) const override;

  private:
    struct Formats;
    std::unique_ptr<Formats> formats_;
};

class ListNumberFormatter final : public ListFieldContentFormatter {
  public:
    // Input with a full stop as decimal separator; output in the locale, every digit kept.
    static std::unique_ptr<ListNumberFormatter> decimalFormatter(std::string_view locale);
    // The same, rounded to whole numbers.
    static std::unique_ptr<ListNumberFormatter> integerFormatter(std::string_view locale);
    ~ListNumberFormatter() override;
    std::optional<std::string> format(std::string_view raw) const override;

  private:
    ListNumberFormatter();
    struct Formats;
    std::unique_ptr<Formats> formats_;
};
