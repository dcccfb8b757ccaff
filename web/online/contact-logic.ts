/// The contact form's own checks: the message's half-width weight and the
/// shape of the reply address. The back end checks again, more strictly.

export const minimumMessageWeight = 30;
export const maximumAddressLength = 254;

/// 1 for each code point below 128, 2 for any other.
export function messageWeight(text: string): number {
  let weight = 0;
  for (const character of text) weight += character.codePointAt(0)! < 128 ? 1 : 2;
  return weight;
}

/// One or more characters other than white space and "@", "@", such
/// characters, a dot and such characters; at most 254 UTF-16 units.
export function isValidContactAddress(address: string): boolean {
  return address.length <= maximumAddressLength && /^[^\s@]+@[^\s@]+\.[^\s@]+$/u.test(address);
}

export type ContactInputProblem = "messageTooShort" | "emailInvalid" | null;

/// The first problem of the trimmed inputs, message before address.
export function contactInputProblem(message: string, address: string): ContactInputProblem {
  if (messageWeight(message) < minimumMessageWeight) return "messageTooShort";
  if (!isValidContactAddress(address)) return "emailInvalid";
  return null;
}
