-- The player carries what a villager asked for: green sparks rise out of the marker's bubble.

pVelocity = Allocate( 2 )
pAge = Allocate( 1 )
SetNumParticles( 50 )
SetTexture( "spark.png" )
SetBlendMode( kBlendNormal )

pPosition:Init( dLocus + f2dRadius( fRange( 0, 10 ) ) )
pVelocity:Init( fRange( Vec2( -6, -30 ), Vec2( 6, -14 ) ) )
pScale:Init( fRange( 0.5, 0.8 ) )
pColor:Init( Color( 0.2, 0.75, 0.2, 1 ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pColor:Anim( fAlpha( pColor, fFade( pAge, 0.6, 1, 0 ) ) )
Anim( fExpire( fLess( 1, pAge ) ) )

local rate = NewParticleGenerator()
function Update( seconds )
	CreateParticles( rate( 20, seconds * 1000 ) )
end
