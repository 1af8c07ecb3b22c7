stays
