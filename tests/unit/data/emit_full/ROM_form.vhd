-- words of {name}
{begin template}
-- {name}, highest block first
  b0F => X"{rom_0F}",
  b0E => X"{block0E}",
  b0D => X"{0D}",
  b0C => X"{rom_0C}",
  b0B => X"{block0B}",
  b0A => X"{0A}",
  b09 => X"{rom_09}",
  b08 => X"{block08}",
  b07 => X"{07}",
  b06 => X"{rom_06}",
  b05 => X"{5}",
  b04 => X"{04}",
  b03 => X"{rom_03}",
  b02 => X"{block02}",
  b01 => X"{01}",
  b00 => X"{}"
end;
