#pragma once
// The number of a backup set inside a backup file, 1 for the first. Normalised once where it is
// read: a backup log row written before positions were kept says 0, and that means the first set.

namespace corvane {

class BackupSetNumber
{
public:
    constexpr BackupSetNumber() = default;
    // A stored or typed number; anything below 1 counts as the first set.
    static constexpr BackupSetNumber fromStored(int number)
    {
        return BackupSetNumber(number > 0 ? number : 1);
    }

    constexpr int value() const { return m_value; }
    constexpr bool operator==(const BackupSetNumber&) const = default;

private:
    constexpr explicit BackupSetNumber(int value) : m_value(value) {}
    int m_value = 1;
};

} // namespace corvane
